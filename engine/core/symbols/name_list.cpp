// Name lists are short or only appended to, so a search walks them.
#include "engine/core/symbols/name_list.h"

#include "platform/text/code_page.h"

namespace kx {

NameList::Added NameList::add(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    if (name.empty()) return {NameListStatus::EmptyName, 0};

    const bool appends = duplicates_ == Duplicates::Append || duplicates_ == Duplicates::AppendAndReport;
    const bool reports = duplicates_ == Duplicates::ReuseAndReport || duplicates_ == Duplicates::AppendAndReport;
    const std::optional<uint16_t> existing = duplicates_ == Duplicates::Append ? std::nullopt : find(name);
    const NameListStatus status = existing && reports ? NameListStatus::AlreadyPresent : NameListStatus::Ok;
    if (existing && !appends) return {status, *existing};

    const size_t start = data_.size();
    const size_t end = start + name.size() + 1;
    if (end + 1 > kMaxSize) return {NameListStatus::TooLarge, 0};
    data_.reserve(end);
    starts_.push_back(static_cast<uint16_t>(start));
    data_.append(name).push_back('\0');
    return {status, static_cast<uint16_t>(starts_.size() - 1)};
}

std::optional<uint16_t> NameList::find(std::string_view name) const {
    for (size_t index = 0; index < count(); ++index) {
        if (platform::EqualsIgnoringCase(at(index), name)) return static_cast<uint16_t>(index);
    }
    return std::nullopt;
}

std::string_view NameList::at(size_t index) const {
    if (index >= count()) return "";
    const size_t next = index + 1 < count() ? starts_[index + 1] : data_.size();
    return {data_.data() + starts_[index], next - starts_[index] - 1};
}

}  // namespace kx
