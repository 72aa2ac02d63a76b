#pragma once
// Files that the programs write (pictures, bitmaps, settings, recordings), written whole or not at
// all and never through a link: the bytes go to a file made new and exclusively in the target's
// folder (a link found at its name is never followed), which takes the target's name once it is
// written. A target that exists and is not a regular file (a folder, a device, a link) is refused
// and left as it is. A failure leaves the target as it was and no temporary file behind, and its
// message keeps the first failure's reason.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

class OutputFile {
public:
    enum class Replace {
        Yes,   // over a regular file of that name
        No,    // only where no file of that name exists
    };

    OutputFile() = default;
    ~OutputFile();   // a file not yet committed is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the temporary file beside path. False with the reason in error (a phrase that follows
    // the file's name: "is a directory, ...", "cannot be written: ...").
    bool open(const std::string& path, std::string& error);
    // The stream to write to, while the file is open.
    std::FILE* stream() const { return stream_; }
    // For a writer with calls of its own (a muxer): the descriptor under the stream, and the
    // name the file has until it takes the target's.
    int descriptor() const { return stream_ != nullptr ? ::fileno(stream_) : -1; }
    const std::string& temporaryPath() const { return temporary_; }
    // Writes the bytes; a failure is kept for commit or finish.
    void write(std::string_view bytes);
    // Notes the outcome of a write of the caller's own on stream(); the first failure's reason
    // (errno's) is kept.
    void check(bool written);
    bool failed() const { return errorNumber_ != 0; }
    // The first failure's errno (of a write, or of making the file), 0 while there is none.
    int errorNumber() const { return errorNumber_; }

    // Closes the file and gives it the target's name. False, with the target as it was, when a
    // write failed or the name cannot be taken (error as for open).
    bool commit(Replace replace, std::string& error);

    // For a file written while the program runs (a recording): the file takes the target's name
    // now and the stream stays open, so that what has been written survives an abnormal end.
    bool publish(Replace replace, std::string& error);
    // Closes a published file; false with the first failure's reason.
    bool finish(std::string& error);

    // Removes the file (if not published) and leaves the target as it was.
    void abandon();

    const std::string& path() const { return path_; }

private:
    bool takeName(Replace replace, std::string& error);
    bool giveName(bool written, Replace replace, std::string& error);
    bool close();

    std::string path_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    int errorNumber_ = 0;
    bool published_ = false;
};

// The whole of bytes as the file path, through an OutputFile.
bool writeWholeFile(const std::string& path, std::string_view bytes, OutputFile::Replace replace,
                    std::string& error);
