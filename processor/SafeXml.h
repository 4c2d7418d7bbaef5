#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <memory>

// The one way this plug-in reads a document that comes from outside: a sound file, the controller
// file, the plug-in state a host hands back, a memory bank the editor imports. Every reader goes
// through here, so none of them can be made to hang, overflow or read out of bounds by its input.
//
// A document is read with expat (a small, widely fuzzed XML parser that works in one linear pass
// without recursion) and turned into one of the toolkit's trees, elements or values, which the
// readers use. It is refused as a whole, and null or an invalid tree returned, when it is
//  - larger than maxDocumentBytes,
//  - not valid UTF-8 (checked byte by byte before parsing),
//  - not well-formed XML 1.0 (junk after the document element included),
//  - nested deeper than maxDepth elements,
//  - carrying more than maxAttributes attributes on one element, or more than maxNames different
//    element and attribute names in all, or
//  - carrying a document type declaration (our documents never have one, and without it no entity
//    other than the five predefined ones and character references can appear).
// Processing instructions and comments are skipped; text that is not only white space becomes a
// text element, as the toolkit's own parser makes it.
//
// Within these limits a document is read, and turned into a value tree, in time that grows in
// proportion to its size. The toolkit's trees would not: adding an attribute to an element
// searches the element's attributes, a new name is inserted into the program-wide sorted pool of
// names, and ValueTree::fromXml walks each subtree again as it adds it to its parent.
namespace orx::safexml
{

// A sound file is a few kilobytes and the largest state or memory bank a few hundred: anything far
// larger is not one of ours.
inline constexpr std::size_t maxDocumentBytes = 4 * 1024 * 1024;

// Our deepest document (the state: root, memories, sound, steps, step) is five levels deep.
inline constexpr int maxDepth = 16;

// Our element with the most attributes holds a sound's 139 parameters.
inline constexpr int maxAttributes = 512;

// Our documents use about 170 different names (the parameters' among them).
inline constexpr int maxNames = 4096;

// The document element of UTF-8 text, or null when the text is refused.
std::unique_ptr<juce::XmlElement> parse(const void* utf8, std::size_t numBytes);

// The document element of a file's contents, or null when the file is missing, unreadable,
// larger than maxDocumentBytes or refused. The file is never parsed while it is being read, and a
// document can never make the parser open another file.
std::unique_ptr<juce::XmlElement> readFile(const juce::File& file);

// The same documents as value trees, as ValueTree::fromXml converts the element trees (attributes
// become properties, text elements are left out); an invalid tree when refused.
juce::ValueTree parseTree(const void* utf8, std::size_t numBytes);
juce::ValueTree readTreeFile(const juce::File& file);

} // namespace orx::safexml
