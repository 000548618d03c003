#include "editor/model/watch_tree.h"

#include <algorithm>
#include <iterator>

#include "editor/model/watch_text.h"

namespace kx::editor {
namespace {

enum Level { kArguments, kLocals, kModule };

constexpr size_t kPathsPerCall = 64;

using VariableHandler = std::function<void(const KXVARIABLE&)>;

void CallHandler(intptr_t handler, const KXVARIABLE* variable) noexcept {
    (*reinterpret_cast<const VariableHandler*>(handler))(*variable);
}

intptr_t AsData(const VariableHandler& handler) {
    return reinterpret_cast<intptr_t>(&handler);
}

KXVARIABLEPATH PathOf(const WatchNode& node) {
    const WatchNode* variable = &node;
    while (variable->parent) variable = variable->parent;
    return {kLevelScopes[node.level], variable->name.c_str(), node.steps.data(),
            static_cast<uint16_t>(node.steps.size())};
}

std::unique_ptr<WatchNode> MakeNode(const KXVARIABLE& variable, int level) {
    return std::make_unique<WatchNode>(
        WatchNode{.name = variable.name,
                  .type = variable.type,
                  .level = level,
                  .childCount = variable.childCount,
                  .bounds = {variable.bounds, variable.bounds + variable.dimensionCount}});
}

void AppendRows(const std::vector<std::unique_ptr<WatchNode>>& nodes, std::vector<WatchNode*>& rows) {
    for (const auto& node : nodes) {
        rows.push_back(node.get());
        if (!node->isExpanded) node->children.clear();
        AppendRows(node->children, rows);
    }
}

}  // namespace

std::optional<KXTHREADINFO> CurrentThreadInfo(HKXCLIENT client) {
    KXTHREADID thread = 0;
    KXTHREADINFO info{};
    if (_KXGETCURRENTTHREAD(client, &thread) != 0 || _KXGETTHREADINFO(client, thread, &info) != 0) return std::nullopt;
    return info;
}

WatchRowText FormatWatchRow(const WatchNode& node) {
    if (node.isExpandable()) return {node.name + (node.isArray() ? "() {...}" : " {...}")};
    return {node.name + " = ", node.value.value_or("")};
}

/// This is also where the children of a node that has been closed are freed.
void WatchTree::listRows() {
    rows_.clear();
    for (const auto& nodes : levels_) AppendRows(nodes, rows_);
}

void WatchTree::EnumScopeVariables(uint16_t scopes, EnumMode mode) {
    const auto thread = CurrentThreadInfo(client_);
    if (!thread) return;

    const CallPosition position{thread->module, thread->procedure, thread->depth};
    const bool isSameCall = position == position_;
    if (mode != EnumMode::Add && !isSameCall) {
        levels_[kArguments].clear();
        levels_[kLocals].clear();
        if (!position_ || position_->module != position.module) levels_[kModule].clear();
        position_ = position;
    }
    if (mode != EnumMode::Refresh || !isSameCall) {
        const VariableHandler add = [&](const KXVARIABLE& variable) { AddWatchNode(variable); };
        _KXLISTVARIABLES(client_, scopes, CallHandler, AsData(add));
    }
    listRows();
    RecheckWatchArrays();
    for (WatchNode* node : rows_) node->value.reset();
}

void WatchTree::AddWatchNode(const KXVARIABLE& variable) {
    const auto scope = std::find(kLevelScopes.begin(), kLevelScopes.end(), variable.scope);
    if (scope == kLevelScopes.end()) return;

    const int level = static_cast<int>(scope - kLevelScopes.begin());
    auto& nodes = levels_[level];
    const bool isKnown = std::any_of(nodes.begin(), nodes.end(), [&](const auto& node) {
        return node->type == variable.type && node->name == variable.name;
    });
    if (!isKnown) nodes.push_back(MakeNode(variable, level));
}

void WatchTree::describe(std::span<WatchNode* const> nodes,
                         const std::function<void(WatchNode&, const KXVARIABLE&)>& take) {
    while (!nodes.empty()) {
        const auto batch = nodes.first(std::min(nodes.size(), kPathsPerCall));
        std::vector<KXVARIABLEPATH> paths;
        for (const WatchNode* node : batch) paths.push_back(PathOf(*node));

        auto next = batch.begin();
        const VariableHandler each = [&](const KXVARIABLE& variable) {
            if (next != batch.end()) take(**next++, variable);
        };
        if (_KXGETVALUES(client_, paths.data(), static_cast<uint16_t>(paths.size()), CallHandler, AsData(each))) return;
        nodes = nodes.subspan(batch.size());
    }
}

void WatchTree::RecheckWatchArrays() {
    std::vector<WatchNode*> arrays;
    std::copy_if(rows_.begin(), rows_.end(), std::back_inserter(arrays), std::mem_fn(&WatchNode::isArray));
    describe(arrays, [](WatchNode& node, const KXVARIABLE& variable) {
        const std::span bounds{variable.bounds, variable.dimensionCount};
        const auto isSame = [](MOX_TAGBOUNDS a, MOX_TAGBOUNDS b) { return a.lower == b.lower && a.upper == b.upper; };
        if (std::equal(bounds.begin(), bounds.end(), node.bounds.begin(), node.bounds.end(), isSame)) return;
        node.isExpanded = false;
        node.bounds.assign(bounds.begin(), bounds.end());
        node.childCount = variable.childCount;
    });
    listRows();
}

void WatchTree::fetchValues(std::span<WatchNode* const> rows) {
    std::vector<WatchNode*> unknown;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(unknown),
                 [](const WatchNode* node) { return !node->isExpandable() && !node->value; });
    describe(unknown, [](WatchNode& node, const KXVARIABLE& variable) { node.value = FormatWatchValue(variable); });
}

std::optional<TextId> WatchTree::ExpandWatchNode(WatchNode& node) {
    if (!node.isExpandable() || node.isExpanded) return std::nullopt;
    if (node.isArray() && node.childCount > kMostNodes) return TextId::TooLargeToExpand;
    if (node.childCount + rows_.size() > kMostNodes) return TextId::TooManyExpanded;

    const VariableHandler add = [&](const KXVARIABLE& variable) {
        const auto number = static_cast<uint16_t>(node.children.size());
        WatchNode& child = *node.children.emplace_back(MakeNode(variable, node.level));
        if (node.isArray()) child.name = FormatElementLabel(node.bounds, number);
        child.parent = &node;
        child.steps = node.steps;
        child.steps.push_back(number);
    };
    const KXVARIABLEPATH path = PathOf(node);
    node.isExpanded = _KXLISTCHILDREN(client_, &path, CallHandler, AsData(add)) == 0 || !node.isArray();
    listRows();
    return std::nullopt;
}

void WatchTree::CollapseWatchNode(WatchNode& node) {
    node.isExpanded = false;
    listRows();
}

void WatchTree::RemoveWatchLevel(int level) {
    levels_[level].clear();
    listRows();
}

void WatchTree::ResetWatchTree() {
    levels_ = {};
    rows_.clear();
    position_.reset();
}

}  // namespace kx::editor
