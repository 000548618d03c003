// What the engine keeps of a class below IUnknown, as the class's application value: the type information that it was
// imported from, and how other objects are converted to it.
#pragma once

#include <kx/type_info.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/automation/ole/interfaces.h"

namespace kx {
class Instance;
class MOXCONTEXT;
}  // namespace kx

namespace kx::automation {

class OleTypeNode {
public:
    /// Without type information it stands for IDispatch itself.
    explicit OleTypeNode(Instance& instance, ITypeInfo* type = nullptr, uint16_t flags = 0, std::string name = {});
    OleTypeNode(const OleTypeNode&) = delete;
    OleTypeNode& operator=(const OleTypeNode&) = delete;
    virtual ~OleTypeNode();

    intptr_t value() const { return reinterpret_cast<intptr_t>(this); }
    /// Null if the value is no live node: a host's class below IUnknown may have any value at all.
    static OleTypeNode* fromValue(intptr_t value);

    /// The object as one of this class, with a reference; null if it is none.
    virtual void* convert(void* object, MOXCONTEXT& context);

    /// Whether calls of its members may go through the object's table, which the stand-in for an object in another
    /// program does not have.
    bool needsTable() const;

    Instance& instance;
    const Reference<ITypeInfo> type;
    const uint16_t flags;  ///< MOX_IMPORT_ flags.
    const std::string name;
    MOXTYPE classType = 0;

private:
    Reference<ITypeLib> library_;
};

/// `instance.state<TypeNodes>()`: the owner of the instance's nodes.
class TypeNodes {
public:
    OleTypeNode& add(std::unique_ptr<OleTypeNode> node) { return *nodes_.emplace_back(std::move(node)); }
    void remove(const OleTypeNode& node);
    /// Keeps the host's application handles.
    void removeImported();

private:
    std::vector<std::unique_ptr<OleTypeNode>> nodes_;
};

/// False if calling the class's members on this object, which may be null, would go beyond its table.
bool CanBeOfClass(const Instance& instance, uint16_t classNumber, const void* object);

/// What a class is registered with, and compiled modules are checked against.
constexpr int32_t VersionOf(const TYPEATTR& attributes) {
    return static_cast<int32_t>(uint32_t{attributes.majorVersion} << 16 | attributes.minorVersion);
}

}  // namespace kx::automation
