// The variables that a paused script can see, as a tree whose records and arrays open into their parts.
//
// A node holds no address, only its place in the tree. The host follows that path afresh at each stop, so a node can
// outlive the storage it stood for.
#pragma once

#include <kx/editor.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editor/model/texts.h"

namespace kx::editor {

/// The scope flag of each level, in the order in which they are shown.
inline constexpr std::array<uint16_t, 4> kLevelScopes{MOX_VAR_PARAMETER, MOX_VAR_LOCAL, MOX_VAR_MODULE, MOX_VAR_GLOBAL};
inline constexpr uint16_t kAllScopes = MOX_VAR_PARAMETER | MOX_VAR_LOCAL | MOX_VAR_MODULE | MOX_VAR_GLOBAL;

struct WatchNode {
    std::string name;  ///< Of an array's element, its indexes.
    MOXTYPE type = 0;
    int level = 0;
    const WatchNode* parent = nullptr;
    std::vector<uint16_t> steps;  ///< From the variable to here, so as many as the node is deep.
    int childCount = 0;
    std::vector<MOX_TAGBOUNDS> bounds;
    bool isExpanded = false;
    std::vector<std::unique_ptr<WatchNode>> children;
    std::optional<std::string> value;  ///< Once it has been fetched at this stop.

    bool isArray() const { return type & (MOX_TYPE_ARRAY | MOX_TYPE_DYNAMIC_ARRAY); }
    bool isExpandable() const { return isArray() || MOX_TYPE_CODE(type) == MOX_TYPE_RECORD; }
};

struct WatchRowText {
    std::string name;
    std::string value;
};

WatchRowText FormatWatchRow(const WatchNode& node);

enum class EnumMode {
    Refresh,  ///< After a step: lists nothing while the procedure call is the same.
    Rebuild,  ///< Lists the variables in any case.
    Add,      ///< Lists more scopes for the same stop.
};

class WatchTree {
public:
    static constexpr int kMostNodes = 32767;

    explicit WatchTree(HKXCLIENT client) : client_(client) {}

    /// Every node, in the order shown. Good until the tree is next changed.
    std::span<WatchNode* const> rows() const { return rows_; }

    /// Brings the tree up to date with the paused thread. Nodes that still apply stay as they are, open or closed.
    void EnumScopeVariables(uint16_t scopes, EnumMode mode);
    /// Asks the host for those values of these rows that are not yet known.
    void fetchValues(std::span<WatchNode* const> rows);

    /// The warning for the user, if there is no room for the children.
    std::optional<TextId> ExpandWatchNode(WatchNode& node);
    void CollapseWatchNode(WatchNode& node);
    void RemoveWatchLevel(int level);
    void ResetWatchTree();

private:
    struct CallPosition {
        HMOXMODULE module;
        int procedure;
        int depth;

        bool operator==(const CallPosition&) const = default;
    };

    void AddWatchNode(const KXVARIABLE& variable);
    void RecheckWatchArrays();
    void describe(std::span<WatchNode* const> nodes, const std::function<void(WatchNode&, const KXVARIABLE&)>& take);
    void listRows();

    HKXCLIENT client_;
    std::array<std::vector<std::unique_ptr<WatchNode>>, kLevelScopes.size()> levels_;
    std::vector<WatchNode*> rows_;
    std::optional<CallPosition> position_;
};

/// Where the paused script is; nothing when none runs.
std::optional<KXTHREADINFO> CurrentThreadInfo(HKXCLIENT client);

}  // namespace kx::editor
