// An instance to work in, a short notation for variants, and a check that a test leaves no block behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/instance/instance.h"
#include "engine/core/values/variant.h"

namespace kx::test {

/// A variant as "I 5", "L 5", "F 1.5", "D 1.5", "C 1.5", "DT 1.5", "S text", "Empty", "Null", "Missing" or "Object".
/// Floating-point numbers are written with the fewest digits that identify them.
std::string Shown(const Variant& variant);

/// "error 13" for a failure, else the variant.
std::string Shown(Error status, const Variant& variant);

class ValueFixture : public ::testing::Test {
protected:
    ValueFixture();
    ~ValueFixture() override;

    /// The variant that Shown writes so. The fixture owns its string.
    Variant value(std::string_view notation);

    /// Registers a class whose objects are Counted, and returns its number. Their default value is the Integer 42.
    uint16_t registerCountedClass(const char* name, uint16_t flags = 0);

    struct Counted {
        int references = 1;
    };
    /// What that class's _new hands out, again and again.
    static inline Counted created{0};

    Instance& instance;
    Context& context{instance.context};

private:
    std::vector<OwnedScriptString> strings_;
    size_t blocksBefore_;
};

}  // namespace kx::test
