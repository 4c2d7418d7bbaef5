#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The patch fields a sound line may name, with how their values are written.
namespace listc
{

enum class FieldKind { Float, Int, Bool, Choice };

// The names of one choice field. A value may be written with the parameter's name or with the
// front panel's shorter chip name for the same position; both mean the same stored value.
struct Choices
{
    std::span<const char* const> names;       // position i is the i-th choice
    std::span<const char* const> chipNames;   // the panel's names for the same positions, or empty
    std::span<const int32_t> codes;           // the stored value per position; empty: the position
};

struct Field
{
    const char* name;         // the patch member and parameter id
    FieldKind kind;
    const Choices* choices;   // for FieldKind::Choice only
};

// nullptr when no patch field has this name (mods are written as slots, not as fields).
const Field* findField(std::string_view name);

// The stored value for a choice name, or nothing when the name is not one of the choices.
std::optional<int32_t> choiceValue(const Choices& choices, std::string_view name);

const Choices& modSources();
const Choices& modDestinations();
const Choices& arpModes();
const Choices& divisions();

} // namespace listc
