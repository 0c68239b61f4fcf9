// The evidence files beside an export: OUTPUT.framemd5, OUTPUT.report.txt
// and OUTPUT.report.json. Each is written under a temporary name (see
// temporary_output.h) and named only after the output itself, the JSON
// report last, so that a report never names a file that is not complete.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/export/temporary_output.h"

namespace halvera::exporter {

// The three names, in the order they are committed.
std::vector<std::string> evidenceNames(const std::string& output);
std::string frameMd5Name(const std::string& output);
std::string textReportName(const std::string& output);
std::string jsonReportName(const std::string& output);

class EvidenceFiles {
public:
    enum Kind { FrameMd5 = 0, Text = 1, Json = 2 };
    explicit EvidenceFiles(std::string output) : output_(std::move(output)) {}

    // Writes one file under its temporary name; its SHA-256 is kept.
    bool write(Kind kind, const std::string& contents, std::string& error);
    const std::string& sha256(Kind kind) const { return sha256_[kind]; }
    void setOutputSha256(std::string sha256) { outputSha256_ = std::move(sha256); }
    // Names the files written, the JSON report last. On a failure those
    // already named are removed again.
    bool commit(bool replace, std::string& error);
    // "HEX  NAME" lines, as sha256sum prints them: the output, then each
    // file written, the JSON report last.
    std::string sums() const;

private:
    std::string output_;
    std::string outputSha256_;
    std::unique_ptr<TemporaryOutput> files_[3];
    std::string sha256_[3];
};

}  // namespace halvera::exporter
