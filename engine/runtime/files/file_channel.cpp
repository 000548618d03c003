#include "engine/runtime/files/file_channel.h"

#include "engine/core/instance/instance.h"

namespace kx::runtime {
namespace {

/// A file that other programs of this system wrote has LFs and no CR LF.
LineEnds LineEndsOf(const platform::SharedFile& file, FileMode mode) {
    constexpr size_t kSampleSize = 64 * 1024;
    if (mode != FileMode::Input && mode != FileMode::Append) return LineEnds::CrLf;
    // A pipe or a terminal cannot be sampled, and what comes from one is rarely a script's output.
    if (!file.isRegular()) return mode == FileMode::Input ? LineEnds::Lf : LineEnds::CrLf;

    // One more byte, so that a CR LF across the end of the sample is not taken for a lone CR.
    std::string sample(kSampleSize + 1, '\0');
    sample.resize(file.readAhead(0, sample).value_or(0));
    return sample.find('\n') < kSampleSize && sample.find("\r\n") == sample.npos ? LineEnds::Lf : LineEnds::CrLf;
}

}  // namespace

FileChannel::FileChannel(platform::SharedFile opened, FileMode mode, FileAccess access, size_t recordLength)
    : file(std::move(opened)), mode(mode), access(access), lineEnds(LineEndsOf(file, mode)) {
    if (mode == FileMode::Input) reader.emplace(file, lineEnds);
    if (mode == FileMode::Append) file.seek(file.size());
    if (mode == FileMode::Random) record.resize(recordLength);
}

ChannelTable& ChannelTable::of(Context& context) {
    return context.instance()->state<ChannelTable>();
}

FileChannel* ChannelTable::find(platform::FileIdentity file) const {
    for (const auto& channel : channels_) {
        if (channel && channel->file.identity() == file) return channel.get();
    }
    return nullptr;
}

bool ChannelTable::close(int16_t number) {
    if (!find(number)) return true;
    const std::unique_ptr<FileChannel> channel = std::move(channels_[number]);
    return channel->file.close();
}

bool ChannelTable::CloseAllChannels() {
    // In the order of their numbers; every run ends here, and most have opened no file at all.
    bool allClosed = true;
    for (std::unique_ptr<FileChannel>& slot : channels_) {
        if (!slot) continue;
        const std::unique_ptr<FileChannel> channel = std::move(slot);
        allClosed = channel->file.close() && allClosed;
    }
    return allClosed;
}

FileChannel& ChannelOf(Context& context, int16_t number) {
    FileChannel* channel = ChannelTable::of(context).find(number);
    if (!channel) context.raise(Error::BadFileNumber);
    return *channel;
}

void CloseAllFiles(Instance& instance) {
    if (ChannelTable* table = instance.findState<ChannelTable>()) table->CloseAllChannels();
}

}  // namespace kx::runtime
