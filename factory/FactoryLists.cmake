# Compiles the factory sound lists (factory/<CATEGORY>.txt, in bank order) into C++ at build
# time with tools/listc. A list that does not read stops the build with its file and line.
# Sets FACTORY_GENERATED_SOURCES and FACTORY_GENERATED_DIR for orniva_core.

set(FACTORY_CATEGORIES BASS LEAD PAD STRINGS BRASS KEYS ORGAN BELLS ARP FX SYNTH MOTION ATMOS)
set(FACTORY_GENERATED_DIR ${CMAKE_BINARY_DIR}/factory_generated)
file(MAKE_DIRECTORY ${FACTORY_GENERATED_DIR})

set(FACTORY_LISTS)
set(FACTORY_GENERATED_SOURCES)
foreach(category IN LISTS FACTORY_CATEGORIES)
    list(APPEND FACTORY_LISTS ${CMAKE_CURRENT_LIST_DIR}/${category}.txt)
    list(APPEND FACTORY_GENERATED_SOURCES ${FACTORY_GENERATED_DIR}/Factory${category}.cpp)
endforeach()
# The header is listed too, so every source of the library waits for it.
list(APPEND FACTORY_GENERATED_SOURCES ${FACTORY_GENERATED_DIR}/FactoryLists.h)

add_custom_command(
    OUTPUT ${FACTORY_GENERATED_SOURCES}
    COMMAND listc --out ${FACTORY_GENERATED_DIR} ${FACTORY_LISTS}
    DEPENDS listc ${FACTORY_LISTS}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Compiling the factory sound lists"
    VERBATIM)
