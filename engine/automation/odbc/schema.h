// What a connection can tell about its database and about its last failure: SQLGetSchema and SQLError.
#pragma once

#include <cstdint>
#include <string_view>

namespace kx {
class InstanceTexts;
}

namespace kx::automation {

class Connection;
class ResultArray;

/// A list gives the index of its last entry, except that tables and columns give the last fetch's code when they fill
/// the array. A single fact gives the driver's code.
int32_t GetSchema(Connection& connection, int16_t action, std::string_view qualifier, ResultArray& array);

/// Moves the error records into the rows of the array: state, the driver's own number, message. `connection` may be
/// null.
void GetErrorRecords(const Connection* connection, InstanceTexts& texts, ResultArray& array);

}  // namespace kx::automation
