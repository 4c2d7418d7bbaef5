#pragma once

#include "tools/listc/ListReader.h"

#include <string>
#include <vector>

// Turns the sounds read from the lists into C++: one function per sound that returns its
// patch, and per category a function that appends the category's records to the bank.
namespace listc
{

// The source file of one category, "Factory<CATEGORY>.cpp": its sound functions and
// orx::factory_lists::append<CATEGORY>(bank).
std::string categorySource(const std::string& category, const std::vector<Sound>& sounds);

// "FactoryLists.h": the append functions of all categories, the bank's size and
// orx::factory_lists::appendAll(bank), which appends every category in bank order.
std::string listsHeader(const std::vector<std::string>& categories, size_t soundCount);

} // namespace listc
