#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <sys/types.h>

// The one way this instrument writes a file the musician keeps (a sound, a memory bank, a saved
// state, the standalone app's settings): the file is either replaced whole or left as it was, and
// a write that fails always says why.
//
// The bytes go into a temporary file beside the file they replace, which is written, flushed to
// the disk and then renamed into its place in one step; the folder is flushed after the rename,
// so that the write outlives a power cut. Once the rename is done the write has landed: a folder
// that cannot be flushed is then a warning (said on standard error), not a failure. A path that
// is a symbolic link (as a dotfile manager keeps a settings file) is written through, each link
// followed as the system follows it: the file the link leads to is replaced, beside it, and the
// link stays as it is. What is not a regular file (a folder, a device, a FIFO), at the path or at
// the end of its links, is never replaced.
//
// The temporary file has the toolkit's temporary name ("<stem>_temp<eight hex digits><extension>",
// the stem shortened where the name would not fit the file system) and is locked from its making
// until it is in place, so that a clean-up (see removeLeftOverTemporaryFiles) tells a file an
// interrupted write left from one being written. On a file system whose locks fail (a network
// home whose lock service is down) the write goes on without the lock. Whatever fails, no
// temporary file is left behind; once a write has landed, the temporary files earlier writes of
// the same file left are cleared away.
//
// A replaced file keeps its permission bits (a private file stays private); a new one gets the
// mode a new file gets (0644 less the umask), as the toolkit's own writes give it.
namespace orx
{

// How a write went: when it failed, the reason in words ("No space left on device", "cannot
// replace it: Permission denied") and the system's error number behind it (0 where there is
// none); the file is then as it was before. A write that landed may carry a warning: what went
// wrong after the file was in place.
struct FileWrite
{
    juce::String failure;
    int error = 0;
    juce::String warning;

    bool ok() const { return failure.isEmpty(); }
};

// The failure errno tells of, after what was being done when anything is said of it ("cannot
// replace it").
FileWrite failureFromErrno(const juce::String& doing = {});

// What is at a path, in words, by its kind: "a folder", "a device", "a named pipe", "a socket".
juce::String kindOfFile(mode_t mode);

// The file a write to this path replaces, found as the system finds it: the path itself, or the
// file a symbolic link at it leads to, through any further links, each resolved from the real
// folder it is in (so ".." after a linked folder leads where the system goes; a link that leads
// nowhere yet: the path it names). Or why a write there must replace nothing: a loop of links,
// or something other than a regular file at the end (which is then the file named, to look at).
struct FileBehindLinks
{
    juce::File file; // none when the links lead nowhere a file could be
    FileWrite problem;
};
FileBehindLinks fileBehindLinks(const juce::File& path);

// Replaces the content of the file at the path (see fileBehindLinks) with these bytes. The
// folder it is in must exist.
FileWrite replaceFileContent(const juce::File& path, const void* data, size_t size);
inline FileWrite replaceFileContent(const juce::File& path, const juce::MemoryBlock& bytes)
{
    return replaceFileContent(path, bytes.getData(), bytes.getSize());
}
// The same with the document as the toolkit's XML text in its default format, byte for byte what
// XmlElement::writeTo(File) writes (as every sound and bank before was written).
FileWrite replaceFileContent(const juce::File& path, const juce::XmlElement& document);

// Says on standard error that a write failed and what became of the file: one line,
// `ORNIVA X: <what> "<path>": <reason>. The file there is as it was.`, what being such as "the
// sound could not be saved as".
void sayNotWritten(const juce::String& what, const juce::File& file, const FileWrite& failure);

// True when a file beside the target has the name of one of its temporary files (the toolkit's
// temporary names included, whose hex digits may be fewer).
bool isTemporaryFileOf(const juce::File& target, const juce::File& candidate);

// True when the name is one this write gives a temporary file of some file with the extension:
// "<stem>_temp<eight hex digits><extension>". In a folder of the instrument's own (the sound
// folder), such a file is never the musician's.
bool isTemporaryFileName(const juce::String& fileName, const juce::String& extension);

// Removes the temporary files beside the target that no write holds any more: what a write that
// never finished (killed, the machine stopped) left behind. Where the file system cannot lock, a
// temporary file is removed only once it is older than any write lasts. Returns how many it
// removed.
int removeLeftOverTemporaryFiles(const juce::File& target);

// The same for every temporary file (see isTemporaryFileName) of files with the extension in a
// folder of the instrument's own, whatever file it was for: a save killed under a new name leaves
// one that no later write of that name clears.
int removeLeftOverTemporaryFilesIn(const juce::File& folder, const juce::String& extension);

} // namespace orx
