// The compound-file codec, over libgsf. It works from memory to memory, since libgsf drops write errors.
#include <gsf/gsf.h>

#include <memory>

#include "platform/docfile/codec.h"
#include "platform/docfile/gsf/directory_check.h"

namespace kx::platform {

namespace {

template <typename T>
using Owned = std::unique_ptr<T, decltype([](T* object) { g_object_unref(object); })>;

constexpr int kDeepestNesting = 32;

/// `budget` is how many more stream bytes the file can honestly hold; a damaged one may claim gigabytes.
bool ReadStorage(GsfInfile* storage, StorageTree& tree, size_t& budget, int depth) {
    if (depth > kDeepestNesting) return false;
    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(storage), tree.classId.data());
    for (int index = 0, count = gsf_infile_num_children(storage); index < count; ++index) {
        const Owned<GsfInput> child{gsf_infile_child_by_index(storage, index)};
        const char* name = gsf_infile_name_by_index(storage, index);
        if (!child || !name) return false;

        if (gsf_infile_num_children(GSF_INFILE(child.get())) >= 0) {
            tree.storages.push_back({.name = name});
            if (!ReadStorage(GSF_INFILE(child.get()), tree.storages.back(), budget, depth + 1)) return false;
            continue;
        }
        const auto size = static_cast<size_t>(gsf_input_size(child.get()));
        if (size > budget) return false;
        budget -= size;
        std::string bytes(size, '\0');
        if (size > 0 && !gsf_input_read(child.get(), size, reinterpret_cast<guint8*>(bytes.data()))) return false;
        tree.streams.push_back({name, std::move(bytes)});
    }
    return true;
}

bool WriteStorage(GsfOutfile* storage, const StorageTree& tree) {
    bool isWritten = gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(storage), tree.classId.data());
    for (const auto& [name, bytes] : tree.streams) {
        const Owned<GsfOutput> child{gsf_outfile_new_child(storage, name.c_str(), FALSE)};
        isWritten = isWritten && child &&
                    gsf_output_write(child.get(), bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
        if (child && !gsf_output_close(child.get())) isWritten = false;
    }
    for (const StorageTree& inner : tree.storages) {
        const Owned<GsfOutput> child{gsf_outfile_new_child(storage, inner.name.c_str(), TRUE)};
        if (!child || !WriteStorage(GSF_OUTFILE(child.get()), inner)) isWritten = false;
    }
    return gsf_output_close(GSF_OUTPUT(storage)) && isWritten;
}

/// libgsf reports some damage only by a warning, and goes on with part of the file. The codec notes and swallows
/// those. Its handlers are set once, when it is made: setting a handler takes GLib's message lock and allocates under
/// it, and GLib, refused that memory, logs its end under the same lock and so never ends.
class GsfCodec final : public CompoundFileCodec {
public:
    GsfCodec() {
        const auto note = [](const char*, GLogLevelFlags, const char*, void* seen) {
            *static_cast<bool*>(seen) = true;
        };
        const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);
        for (const char* domain : {"libgsf", "libgsf:msole"}) g_log_set_handler(domain, levels, note, &sawWarning_);
    }

    std::optional<StorageTree> decode(std::string_view bytes) const override {
        if (!HasSafeDirectory(bytes)) return std::nullopt;
        sawWarning_ = false;
        const Owned<GsfInput> input{
            gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), FALSE)};
        if (!input) return std::nullopt;
        const Owned<GsfInfile> root{gsf_infile_msole_new(input.get(), nullptr)};
        StorageTree tree;
        size_t budget = bytes.size();
        if (!root || !ReadStorage(root.get(), tree, budget, 0) || sawWarning_) return std::nullopt;
        return tree;
    }

    std::optional<std::string> encode(const StorageTree& tree) const override {
        const Owned<GsfOutput> output{gsf_output_memory_new()};
        const Owned<GsfOutfile> root{gsf_outfile_msole_new(output.get())};
        if (!root || !WriteStorage(root.get(), tree)) return std::nullopt;
        const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(output.get()));
        const std::string_view file(reinterpret_cast<const char*>(bytes), gsf_output_size(output.get()));
        // A file that could not be read again must not take the place of one that can.
        if (!HasSafeDirectory(file)) return std::nullopt;
        return std::string{file};
    }

private:
    mutable bool sawWarning_ = false;  ///< Whether libgsf has warned since the decode began.
};

}  // namespace

}  // namespace kx::platform

const kx::platform::CompoundFileCodec* KxCompoundFileCodec() {
    static const kx::platform::GsfCodec codec;
    return &codec;
}
