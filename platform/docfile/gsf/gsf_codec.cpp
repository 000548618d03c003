// The compound-file codec, over libgsf. It works from memory to memory, since libgsf drops write errors, and it reads
// back what it writes, since libgsf also drops a name that GLib had no memory to convert and writes the entry unnamed.
#include <gsf/gsf.h>

#include <algorithm>
#include <memory>
#include <new>
#include <thread>

#include "platform/docfile/codec.h"
#include "platform/docfile/gsf/directory_check.h"

namespace kx::platform {

namespace {

template <typename T>
using Owned = std::unique_ptr<T, decltype([](T* object) { g_object_unref(object); })>;

constexpr int kDeepestNesting = 32;

struct Reading {
    std::string_view file;
    size_t budget;  ///< How many more stream bytes the file can honestly hold; a damaged one may claim gigabytes.

    /// Why libgsf gave an element no name: the file has an unnamed entry, or GLib failed to convert a name.
    CodecStatus unnamed() const { return HasUnnamedEntry(file) ? CodecStatus::Damaged : CodecStatus::OutOfMemory; }
};

CodecStatus ReadStorage(GsfInfile* storage, StorageTreeBuilder& tree, Reading& reading, int depth) {
    if (depth > kDeepestNesting) return CodecStatus::Damaged;
    Guid classId{};
    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(storage), classId.data());
    tree.setClassId(classId);
    for (int index = 0, count = gsf_infile_num_children(storage); index < count; ++index) {
        const Owned<GsfInput> child{gsf_infile_child_by_index(storage, index)};
        if (!child) return CodecStatus::Damaged;
        const char* name = gsf_infile_name_by_index(storage, index);
        if (!name || !*name) return reading.unnamed();

        if (gsf_infile_num_children(GSF_INFILE(child.get())) >= 0) {
            if (!tree.openStorage(name)) return CodecStatus::OutOfMemory;
            const CodecStatus status = ReadStorage(GSF_INFILE(child.get()), tree, reading, depth + 1);
            if (status != CodecStatus::Done) return status;
            tree.closeStorage();
            continue;
        }
        const auto size = static_cast<size_t>(gsf_input_size(child.get()));
        if (size > reading.budget) return CodecStatus::Damaged;
        reading.budget -= size;
        char* bytes = tree.addStream(name, size);
        if (!bytes) return CodecStatus::OutOfMemory;
        if (size > 0 && !gsf_input_read(child.get(), size, reinterpret_cast<guint8*>(bytes)))
            return CodecStatus::Damaged;
    }
    return CodecStatus::Done;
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

/// Whether two lists have elements of the same names, alike pair by pair. libgsf lists a storage's elements in an
/// order of its own; names within one storage are unique.
template <typename Element, typename Alike>
bool HaveTheSame(const std::vector<Element>& read, const std::vector<Element>& written, Alike alike) {
    if (read.size() != written.size()) return false;
    const auto sorted = [](const std::vector<Element>& elements) {
        std::vector<const Element*> pointers;
        pointers.reserve(elements.size());
        for (const Element& element : elements) pointers.push_back(&element);
        std::ranges::sort(pointers, {}, &Element::name);
        return pointers;
    };
    const auto first = sorted(read), second = sorted(written);
    return std::ranges::equal(first, second, [&](const Element* one, const Element* other) {
        return one->name == other->name && alike(*one, *other);
    });
}

bool HoldsTheSame(const StorageTree& read, const StorageTree& written) {
    return read.classId == written.classId &&
           HaveTheSame(read.streams, written.streams,
                       [](const StorageTree::Stream& one, const StorageTree::Stream& other) {
                           return one.bytes == other.bytes;
                       }) &&
           HaveTheSame(read.storages, written.storages, HoldsTheSame);
}

/// What the codec's own calls have said: whether GLib or libgsf has warned since a decode began, and which thread makes
/// the call. It outlives every call, since GLib may hand a message to the handler just after the call has put its
/// predecessor back.
struct GlibListener {
    bool sawWarning = false;
    std::thread::id caller;
};

/// libgsf reports some damage only by a warning, and goes on with part of the file; it and GLib write other messages
/// too, some under no domain at all. While a call of the codec runs, every message of its thread that no handler of a
/// domain takes comes here, is noted if it is a warning, and is not written: the host's standard error is the host's.
/// This is GLib's default handler for the length of the call: setting that takes no memory, where setting the handler
/// of a domain allocates under GLib's message lock, and GLib, refused that memory, logs its end under the same lock and
/// so never ends. The handler is the whole process's, so what another thread logs meanwhile goes to GLib's own.
class QuietGlib {
public:
    explicit QuietGlib(GlibListener& listener)
        : previous_((listener.caller = std::this_thread::get_id(), g_log_set_default_handler(Note, &listener))) {}
    QuietGlib(const QuietGlib&) = delete;
    QuietGlib& operator=(const QuietGlib&) = delete;
    // GLib gives back the handler that it had, but not its data. Its own default handler, which a host that sets
    // none has, takes none.
    ~QuietGlib() { g_log_set_default_handler(previous_, nullptr); }

private:
    static void Note(const char* domain, GLogLevelFlags level, const char* message, void* data) {
        auto& listener = *static_cast<GlibListener*>(data);
        if (std::this_thread::get_id() != listener.caller)
            return g_log_default_handler(domain, level, message, nullptr);
        if ((level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL)) != 0) listener.sawWarning = true;
    }

    const GLogFunc previous_;
};

class GsfCodec final : public CompoundFileCodec {
public:
    CodecStatus decode(std::string_view bytes, StorageTreeBuilder& tree) const noexcept override {
        const QuietGlib quiet{glib_};
        return decodeQuietly(bytes, tree);
    }

    CodecStatus encode(const StorageTree& tree, ByteSink& bytes) const noexcept override {
        const QuietGlib quiet{glib_};
        try {
            const Owned<GsfOutput> output{gsf_output_memory_new()};
            const Owned<GsfOutfile> root{gsf_outfile_msole_new(output.get())};
            // Every tree can be written, and memory takes every byte: what fails here is memory.
            if (!root || !WriteStorage(root.get(), tree)) return CodecStatus::OutOfMemory;
            const guint8* written = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(output.get()));
            const std::string_view file(reinterpret_cast<const char*>(written), gsf_output_size(output.get()));

            // A file that does not read back as the tree must not take the place of one that does. The tree has
            // no unnamed element, so an unnamed entry is a name that GLib had no memory to convert.
            StorageTree readBack;
            TreeBuilder builder{readBack};
            const CodecStatus status = decodeQuietly(file, builder);
            if (status == CodecStatus::Damaged && HasUnnamedEntry(file)) return CodecStatus::OutOfMemory;
            if (status != CodecStatus::Done) return status;
            if (!HoldsTheSame(readBack, tree)) return CodecStatus::Damaged;

            char* room = bytes.room(file.size());
            if (!room) return CodecStatus::OutOfMemory;
            std::ranges::copy(file, room);
            return CodecStatus::Done;
        } catch (const std::bad_alloc&) {
            return CodecStatus::OutOfMemory;
        }
    }

private:
    CodecStatus decodeQuietly(std::string_view bytes, StorageTreeBuilder& tree) const noexcept {
        try {
            if (!HasSafeDirectory(bytes)) return CodecStatus::Damaged;
            glib_.sawWarning = false;
            const Owned<GsfInput> input{
                gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), FALSE)};
            if (!input) return CodecStatus::OutOfMemory;
            const Owned<GsfInfile> root{gsf_infile_msole_new(input.get(), nullptr)};
            if (!root) return CodecStatus::Damaged;
            Reading reading{.file = bytes, .budget = bytes.size()};
            const CodecStatus status = ReadStorage(root.get(), tree, reading, 0);
            return status == CodecStatus::Done && glib_.sawWarning ? CodecStatus::Damaged : status;
        } catch (const std::bad_alloc&) {
            return CodecStatus::OutOfMemory;
        }
    }

    mutable GlibListener glib_;
};

}  // namespace

}  // namespace kx::platform

const kx::platform::CompoundFileCodec* KxCompoundFileCodec() {
    static const kx::platform::GsfCodec codec;
    return &codec;
}
