/*
 * Writes the evidence files under temporary names, keeps their SHA-256 sums and later gives them
 * their final names as a group. Callers write the kinds they need, set the output's own sum, then
 * commit, and print sums() last. A kind that was not written has no entry in `files_`, and both
 * commit and sums pass over it.
 */
#include "tools/export/evidence_files.h"

#include <filesystem>
#include <fstream>

#include "tools/common/digests.h"

namespace halvera::exporter {
namespace {

// `kind` indexes this table, so its order must stay that of EvidenceFiles::Kind.
std::string nameOf(const std::string& output, int kind) {
    static const char* const kEndings[] = {".framemd5", ".report.txt", ".report.json"};
    return output + kEndings[kind];
}

}  // namespace

std::string frameMd5Name(const std::string& output) { return nameOf(output, EvidenceFiles::FrameMd5); }
std::string textReportName(const std::string& output) { return nameOf(output, EvidenceFiles::Text); }
std::string jsonReportName(const std::string& output) { return nameOf(output, EvidenceFiles::Json); }

std::vector<std::string> evidenceNames(const std::string& output) {
    return {frameMd5Name(output), textReportName(output), jsonReportName(output)};
}

bool EvidenceFiles::write(Kind kind, const std::string& contents, std::string& error) {
    files_[kind] = TemporaryOutput::create(nameOf(output_, kind), error);
    if (!files_[kind]) return false;
    std::ofstream out(files_[kind]->path(), std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Closing flushes what is still buffered, so the test after it also catches a write that fails
    // only then, such as on a full disk.
    out.close();
    if (!out) {
        error = "cannot write " + files_[kind]->path();
        return false;
    }
    tools::Digest digest(tools::Digest::Kind::Sha256);
    // The sum is taken from the contents in memory, not read back from the file.
    digest.add(std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()));
    sha256_[kind] = digest.hex();
    return true;
}

bool EvidenceFiles::commit(bool replace, std::string& error) {
    std::vector<std::string> named;
    // Counting up commits Json, the highest kind, last; the order of the enum is what keeps that
    // rule.
    for (int kind = 0; kind < 3; ++kind) {
        if (!files_[kind]) continue;
        if (!files_[kind]->commit(replace, error)) {
            std::error_code ignored;
            // Only names given in this call are removed, and a failure to remove one does not hide
            // the error from the commit.
            for (const std::string& name : named) std::filesystem::remove(name, ignored);
            return false;
        }
        named.push_back(nameOf(output_, kind));
    }
    return true;
}

std::string EvidenceFiles::sums() const {
    std::string lines = outputSha256_ + "  " + output_ + "\n";
    for (int kind = 0; kind < 3; ++kind)
        if (files_[kind]) lines += sha256_[kind] + "  " + nameOf(output_, kind) + "\n";
    return lines;
}

}  // namespace halvera::exporter
