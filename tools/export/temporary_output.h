// The file being exported is written under a hidden temporary name beside
// the output and takes the output's name only when it is complete, so that
// nothing is ever left under the output name after a failure or an
// interruption. The temporary name is cut so that it stays within the file
// system's limit for names; temporary files that earlier exports to the
// same output left behind when they were killed are removed. Ctrl+C
// (SIGINT), SIGTERM and SIGHUP ask the export to stop; a second signal
// removes the temporary files (the output's and the evidence files') at
// once and ends the program.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace halvera::exporter {

class TemporaryOutput {
public:
    // Creates an empty temporary file in the output's folder; null with
    // `error` set when the folder cannot be written.
    static std::unique_ptr<TemporaryOutput> create(const std::filesystem::path& output, std::string& error);
    ~TemporaryOutput();  // removes the temporary file unless it was committed
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    const std::string& path() const { return path_; }
    // Gives the temporary file the output's name and the usual permissions.
    // Without `replace`, an output that has appeared meanwhile is kept and
    // the commit fails.
    bool commit(bool replace, std::string& error);

private:
    TemporaryOutput(std::filesystem::path output, std::string path, int lock, int slot)
        : output_(std::move(output)), path_(std::move(path)), lock_(lock), slot_(slot) {}
    std::filesystem::path output_;
    std::string path_;
    int lock_ = -1;  // the open temporary file, locked while the export runs
    int slot_ = -1;  // where the signal handler finds the name
    bool committed_ = false;
};

// Installs the handlers of SIGINT, SIGTERM and SIGHUP.
void installInterruptHandlers();
// The signal that asked the export to stop; 0 while none has.
int interruptRequested();
// Forgets an earlier request (for tests that run several exports).
void clearInterruptRequest();

}  // namespace halvera::exporter
