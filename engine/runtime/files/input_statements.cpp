#include "engine/runtime/files/input_statements.h"

#include <limits>

#include "engine/core/values/string_descriptor.h"
#include "engine/runtime/files/file_channel.h"
#include "engine/runtime/files/statement_slot.h"
#include "engine/runtime/system/console.h"
#include "engine/runtime/text/scanning.h"

namespace kx::runtime {
namespace {

// What ends each kind of field.
constexpr std::string_view kNumberEnds = " \t,\n";
constexpr std::string_view kStringEnds = ",\n";
constexpr std::string_view kQuote = "\"";
constexpr std::string_view kDateEnds = "#,\n";
constexpr std::string_view kLineEnd = "\n";

/// Items are consumed from their channel one by one, so a statement that is cut short leaves nothing to undo.
struct InputStatement final : StatementState {
    void abandon(moxThread&) noexcept override {}

    int16_t channel = 0;
    std::optional<TextReader> console;
};

using InputSlot = StatementSlot<InputStatement, StatementKind::Input>;

TextReader& ReaderOf(Context& context, int16_t number) {
    FileChannel& channel = ChannelOf(context, number);
    if (!channel.reader) context.raise(Error::InputPastEnd);
    return *channel.reader;
}

/// Reads the next item of the running statement.
class ItemReader {
public:
    explicit ItemReader(moxThread& thread) : context_(thread), reader_(currentReader(thread)) { reader_.refresh(); }

    /// Skips blanks. False when the console's line has nothing left.
    bool findItem() {
        skipBlanks();
        if (!reader_.atEnd(context_)) return true;
        if (!reader_.isConsole()) context_.raise(Error::InputPastEnd);
        return false;
    }

    bool atEnd() { return reader_.atEnd(context_); }
    bool startsWith(std::string_view text) { return reader_.peek(context_, text.size()) == text; }

    /// Consumes a field and what ends it. The text is valid until the reader next looks ahead.
    std::string_view takeField(std::string_view ends) {
        const TextReader::Field field = reader_.peekField(context_, ends);
        reader_.consume(context_, field.wholeLength());
        return field.text;
    }

    /// Gives what `convert` makes of a number field, once the field is behind us.
    Error ReadNumberField(auto convert) {
        constexpr size_t kLongestNumber = 40;
        if (!findItem()) return Error::None;
        const std::string_view text = reader_.peekField(context_, kNumberEnds).text;
        const Error status = convert(text.substr(0, kLongestNumber));
        reader_.consume(context_, text.size());
        FinishField();
        return status;
    }

    /// Hands the text between double quotes to `store`. Nothing lets a quote stand inside them.
    void takeQuoted(auto store) {
        reader_.consume(context_, kQuote.size());
        store(takeField(kQuote));
        FinishField();
    }

    /// A field that starts with "#": a date or Null when another "#" closes it, else a String.
    void takeMarked(Variant& target) {
        const TextReader::Field field = reader_.peekField(context_, kDateEnds, 1);
        reader_.consume(context_, field.wholeLength());
        if (field.end != '#') return context_.check(SetVariantText(context_, target, field.text));
        context_.check(VariantFromText(context_, target, {field.text.data(), field.wholeLength()}));
        FinishField();
    }

private:
    static TextReader& currentReader(moxThread& thread) {
        InputStatement& statement = InputSlot::current(thread);
        if (statement.console) return *statement.console;
        // A function called for an earlier item may have closed the channel.
        FileChannel* channel = ChannelTable::of(thread).find(statement.channel);
        if (!channel || !channel->reader) thread.raise(Error::InvalidProcedureCall);
        return *channel->reader;
    }

    void skipBlanks() {
        while (startsWith(" ") || startsWith("\t")) reader_.consume(context_, 1);
    }

    /// Consumes the comma or line end after a field that did not end at one.
    void FinishField() {
        skipBlanks();
        reader_.consume(context_, startsWith(",") ? 1 : reader_.peekLineEnd(context_));
    }

    Context& context_;
    TextReader& reader_;
};

template <class Number>
void InputNumber(moxThread& thread, NumberTarget<Number> target) {
    using Limits = std::numeric_limits<Number>;
    double value = 0;
    thread.check(
        ItemReader(thread).ReadNumberField([&](std::string_view text) { return ReadDecimalPrefix(value, text); }));
    if (value < Limits::lowest() || value > Limits::max()) thread.raise(Error::Overflow);
    target.set(static_cast<Number>(value));
}

}  // namespace

void fileInputInit(moxThread& thread, int16_t number) {
    ReaderOf(thread, number);
    InputStatement& statement = InputSlot::begin(thread);
    statement.channel = number;
    statement.console.reset();
}

void userInputInit(moxThread& thread, std::string_view prompt) {
    std::string reply = EmitUserIo(thread, user_io::kInput, prompt);
    if (!thread.suspension.requested) InputSlot::begin(thread).console.emplace(std::move(reply));
}

void inputTerm(moxThread& thread) {
    InputSlot::end(thread);
}

void inputInteger(moxThread& thread, NumberTarget<int16_t> target) {
    InputNumber(thread, target);
}

void inputLong(moxThread& thread, NumberTarget<int32_t> target) {
    InputNumber(thread, target);
}

void inputSingle(moxThread& thread, NumberTarget<float> target) {
    InputNumber(thread, target);
}

void inputDouble(moxThread& thread, NumberTarget<double> target) {
    InputNumber(thread, target);
}

void inputCurrency(moxThread& thread, NumberTarget<Currency> target) {
    Currency amount{0};
    const Error status =
        ItemReader(thread).ReadNumberField([&](std::string_view text) { return CurrencyFromText(amount, text); });
    if (status == Error::Overflow) thread.raise(status);
    target.set(Failed(status) ? Currency{0} : amount);
}

void inputString(moxThread& thread, StringDescr& target) {
    ItemReader item(thread);
    FreeStringDescr(target);
    if (!item.findItem()) return;

    const auto store = [&](std::string_view text) { AssignStringDescr(thread, target, text); };
    item.startsWith(kQuote) ? item.takeQuoted(store) : store(item.takeField(kStringEnds));
}

void inputVariant(moxThread& thread, Variant& target) {
    // First, since releasing an object runs the host's code, which could close the channel.
    _MOXVARIANTCLEAR(thread, target);
    ItemReader item(thread);
    if (!item.findItem()) return;

    if (item.startsWith(kQuote)) {
        item.takeQuoted([&](std::string_view text) { thread.check(SetVariantText(thread, target, text)); });
    } else if (item.startsWith("#")) {
        item.takeMarked(target);
    } else {
        thread.check(VariantFromText(thread, target, item.takeField(kStringEnds)));
    }
}

void lineInput(moxThread& thread, StringDescr& target) {
    ItemReader item(thread);
    if (item.atEnd()) {
        FreeStringDescr(target);
        thread.raise(Error::InputPastEnd);
    }
    AssignStringDescr(thread, target, item.takeField(kLineEnd));
}

std::string_view inputCharacters(Context& context, int16_t count, int16_t number) {
    // Ctrl+Z ends the text only within this much of the start; a longer read takes the rest as bytes.
    constexpr size_t kTextPart = 128;
    if (count < 0) context.raise(Error::InvalidProcedureCall);
    TextReader& reader = ReaderOf(context, number);
    reader.refresh();

    const auto wanted = static_cast<size_t>(count);
    std::string_view text = reader.peek(context, std::min(wanted, kTextPart));
    if (text.size() == kTextPart) text = reader.peekBytes(context, wanted);
    reader.consume(context, text.size());
    if (text.size() < wanted) context.raise(Error::InputPastEnd);
    return text;
}

}  // namespace kx::runtime
