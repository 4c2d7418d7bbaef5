/*
 * Builds the sound list on first use: reserves room for soundCount records, then lets appendAll
 * fill them in.
 */
#include "factory/FactoryBank.h"

#include "FactoryLists.h"

namespace orx
{

const std::vector<FactoryPreset>& factoryBank()
{
    static const std::vector<FactoryPreset> bank = [] {
        std::vector<FactoryPreset> records;
        records.reserve(factory_lists::soundCount);
        factory_lists::appendAll(records);
        return records;
    }();
    return bank;
}

} // namespace orx
