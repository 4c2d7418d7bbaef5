#pragma once

#include <juce_core/juce_core.h>

namespace orx
{

// What the app finds in its settings file as it starts, looked at before anything reads or writes
// the settings.
//
// A settings file the toolkit would read as empty or only in part (cut short by a full disk or a
// sync tool, not the toolkit's XML at all, its binary layout cut short or compressed in a stream
// that does not decompress), or whose processor state the processor would refuse (damaged, a wrong
// length), would be written over at the app's first write: the sound and the 16 memories it held
// would be gone. Such a file is put aside byte for byte, beside it, as "<name>.unreadable" (or
// "-2", "-3" and so on after it: a file put aside before is never written over), so that the app
// starts on its defaults and writes a fresh file. A binary file the toolkit reads whole, with a
// sound state or none, stays where it is.
//
// A settings path that is a symbolic link (as a dotfile manager keeps it) is looked through, as the
// app's writes go through it: the file it leads to is judged and put aside beside itself, under
// its own name, and the link stays as it is.
//
// Only the file whose bytes were judged is ever put aside. Another copy of the app may write a good
// file in place between the look and the put-aside; that file stays at the path and is looked at
// in turn. On a file system that cannot rename without replacing, the judged file gets a second
// name beside it instead and keeps its own, until the app's first write replaces it there.
//
// A file far larger than any the app writes, or holding a value that is, is unusable too; only as
// much of a file is read as the toolkit reads (never what follows the last of its binary pairs).
//
// Anything at the path that is neither a file nor a folder (a named pipe, a device, a socket) is
// never opened for reading, as an open of a named pipe waits for a writer: it is left as it is,
// the app must write no settings in this run, and the toolkit must not read it either.
//
// A file that cannot be read at all for a reason other than its content (too many open files, an
// I/O error), or an unreadable one that cannot be put aside (no free name, a file system that can
// neither rename without replacing nor link), is left as it is: the app then must write no
// settings in this run, so that a good file is never lost to a passing error.
//
// Temporary files that an interrupted write of the settings left beside the file are removed
// first.
struct SettingsCheck
{
    // The file as it was put aside; none when nothing was.
    juce::File keptAside;
    // Why the app cannot use the file and must not write its settings in this run; empty when it
    // may write them.
    juce::String noWrites;
    // True when what is at the path is not a file: nothing may open it to read the settings.
    bool notAFile = false;
};

SettingsCheck checkSettingsAtStart(const juce::File& settings);

// True when the settings file's content, read from where the stream starts, is what the toolkit
// reads whole as settings (its XML, or every pair of its binary layouts) and holds no processor
// state the processor would refuse.
bool holdsReadableSettings(juce::InputStream& content);

} // namespace orx
