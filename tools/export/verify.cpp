/*
 * Checks an export against its JSON report and prints one line per finding. verifyExport() finds
 * the report by the output's name, then compares the picture hashes, the export itself, the
 * readable report and the source recordings, in that order. Check collects the findings: a
 * difference is noted and the work goes on, whereas something that cannot be read ends it with a
 * code of its own. The pictures are decoded anew, so a difference can be traced to a single
 * picture and its time.
 */
#include "tools/export/verify.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "tools/common/digests.h"
#include "tools/export/evidence_files.h"
#include "tools/export/json_reader.h"
#include "tools/export/picture_hashes.h"
#include "tools/export/temporary_output.h"

namespace halvera::exporter {
namespace {

namespace fs = std::filesystem;

// An empty file gives an empty string; nothing is returned only when the file cannot be opened or
// reading it breaks off.
std::optional<std::string> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// Hashes the text already in memory, so the digest belongs to the very bytes that are parsed or
// compared.
std::string sha256Of(const std::string& text) {
    tools::Digest digest(tools::Digest::Kind::Sha256);
    digest.add(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return digest.hex();
}

// The picture lines of a framemd5 file, without its header.
std::vector<std::string> pictureLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

// Prints findings as they come and keeps the first difference, which alone decides between the two
// outcomes of result(). Each text passed to differs() must not be empty, because an empty
// firstDifference_ stands for no difference.
class Check {
public:
    Check(std::ostream& out, std::ostream& messages) : out_(out), messages_(messages) {}

    void matches(const std::string& what) { out_ << "matches  " << what << "\n"; }
    void differs(const std::string& what) {
        out_ << "DIFFERS  " << what << "\n";
        if (firstDifference_.empty()) firstDifference_ = what;
    }
    void note(const std::string& what) { out_ << "         " << what << "\n"; }
    // Meant to be returned by the caller at once: its code takes the place of result(), even when
    // differences have been printed before.
    int cannot(const std::string& why) {
        messages_ << "halvera-export: cannot check: " << why << "\n";
        return kVerifyCannotCheck;
    }
    int result() {
        if (!firstDifference_.empty()) {
            out_ << "the export differs from its report; first: " << firstDifference_ << "\n";
            return kVerifyDiffers;
        }
        out_ << "the export matches its report\n";
        return kVerifyMatches;
    }

    // A file's SHA-256 (and size, when given) against the report's.
    bool file(const std::string& label, const std::string& path, const std::string& sha256,
              const std::string& size = "") {
        // False means that the file could not be hashed, with nothing printed, and leaves the
        // wording to the caller. A mismatch still returns true; wrong size and wrong hash give a
        // line each.
        const auto actual = tools::fileSha256(path);
        if (!actual) return false;
        std::error_code failure;
        const auto bytes = fs::file_size(path, failure);
        if (!size.empty() && std::to_string(bytes) != size)
            differs(label + " size: " + std::to_string(bytes) + " bytes, the report says " + size);
        if (*actual == sha256)
            matches(label + " SHA-256 " + sha256);
        else
            differs(label + " SHA-256: " + *actual + ", the report says " + sha256);
        return true;
    }

private:
    std::ostream& out_;
    std::ostream& messages_;
    std::string firstDifference_;
};

// Where a source of the report is to be found now.
struct SourcePlace {
    std::string path;
    bool given = false;
};

// A given file of the same name wins, wherever it stands in the list; otherwise the one at the
// source's own position is taken, which allows for renamed recordings. With cam1 and cam2 in the
// report and "new/a" and "new/cam2" given, cam1 goes to "new/a" by position and cam2 to "new/cam2"
// by name. With neither, the reported path is tried.
SourcePlace placeOf(const std::string& reported, std::size_t index, const std::vector<std::string>& given) {
    const std::string name = fs::path(reported).filename().string();
    for (const std::string& path : given)
        if (fs::path(path).filename().string() == name) return {path, true};
    if (index < given.size()) return {given[index], true};
    return {reported, false};
}

}  // namespace

int verifyExport(const VerifyOptions& options, std::ostream& out, std::ostream& messages) {
    Check check(out, messages);
    const std::string reportPath = jsonReportName(options.output);
    const auto reportText = readWhole(reportPath);
    if (!reportText) return check.cannot("there is no readable report " + reportPath);
    const auto report = parseJson(*reportText);
    const JsonValue* outputFacts = report ? report->find("output") : nullptr;
    if (!report || report->string("report") != "halvera evidence export" || outputFacts == nullptr)
        return check.cannot(reportPath + " is not an evidence report of halvera-export");
    out << "report   SHA-256 " << sha256Of(*reportText) << "  " << reportPath << "\n";
    check.note("compare it with the SHA-256 written down at the export: an edited report is caught only so");

    // The output and its pictures.
    const JsonValue* sizeFact = outputFacts->find("size");
    const std::string outputSha256 = outputFacts->string("sha256");
    if (!fs::exists(options.output)) return check.cannot("the export " + options.output + " is missing");
    std::error_code failure;
    const auto outputBytes = fs::file_size(options.output, failure);
    const auto actualSha256 = tools::fileSha256(options.output);
    if (!actualSha256 || failure) return check.cannot("the export " + options.output + " cannot be read");
    // The size is compared as the text that stands in the report. A report without one yields an
    // empty string, which equals no number and so counts as a difference.
    const std::string reportedSize = sizeFact != nullptr ? sizeFact->text : "";
    // Worked out before decoding, because it decides what a decoding failure means: a difference
    // if the file has changed, but a check that cannot be made if its bytes are the reported ones.
    const bool outputDiffers = *actualSha256 != outputSha256 || reportedSize != std::to_string(outputBytes);
    const JsonValue* video = report->find("video");
    if (video != nullptr && video->type == JsonValue::Type::Object) {
        const JsonValue* frameFile = video->find("framemd5");
        const std::string frameMd5Path = frameMd5Name(options.output);
        const auto frameText = readWhole(frameMd5Path);
        if (!frameText || frameFile == nullptr) return check.cannot("the picture hashes " + frameMd5Path + " are missing");
        // A mismatch here does not end the check: the pictures are still compared with the lines
        // of the file as it is now.
        if (sha256Of(*frameText) == frameFile->string("sha256"))
            check.matches("picture hashes SHA-256 " + frameFile->string("sha256") + "  " + frameMd5Path);
        else
            check.differs("picture hashes " + frameMd5Path + " SHA-256: " + sha256Of(*frameText) + ", the report says " +
                          frameFile->string("sha256"));
        std::string error;
        const auto frames = frameMd5Of(options.output, error, [] { return interruptRequested() != 0; });
        if (!frames) {
            // Asked first, since a stop also makes frameMd5Of() return nothing and would otherwise
            // pass for a decoding failure.
            if (interruptRequested() != 0) return check.cannot("stopped");
            if (!outputDiffers) return check.cannot(error);
            check.differs("the export's pictures cannot be decoded: " + error);
        } else {
            const std::vector<std::string> recorded = pictureLines(*frameText);
            // The index of the first line that differs within the length both lists share. The
            // counts matter only when that whole stretch agrees: 300 pictures against 298 recorded
            // lines, the first 298 alike, are reported as a difference in number. Since whole
            // lines are compared, a changed time stamp or size counts as well as a changed MD5.
            std::optional<std::size_t> first;
            for (std::size_t i = 0; i < frames->pictures.size() && i < recorded.size() && !first; ++i)
                if (pictureLineText(frames->pictures[i]) != recorded[i]) first = i;
            if (first) {
                char at[32] = {};
                std::snprintf(at, sizeof at, "%.3f", frames->pictures[*first].seconds);
                check.differs("picture " + std::to_string(*first + 1) + " at " + at + " s: MD5 " +
                              frames->pictures[*first].md5 + ", the report's line is \"" + recorded[*first] + "\"");
            } else if (frames->pictures.size() != recorded.size()) {
                check.differs("the export holds " + std::to_string(frames->pictures.size()) + " pictures, the report " +
                              std::to_string(recorded.size()));
            } else {
                check.matches("the MD5s of all " + std::to_string(recorded.size()) + " pictures");
            }
        }
    }
    // Coming after the pictures, these two leave the place of the first difference to whatever was
    // found there.
    if (reportedSize != std::to_string(outputBytes))
        check.differs("export size: " + std::to_string(outputBytes) + " bytes, the report says " + reportedSize);
    if (*actualSha256 == outputSha256)
        check.matches("export SHA-256 " + outputSha256 + "  " + options.output);
    else
        check.differs("export SHA-256: " + *actualSha256 + ", the report says " + outputSha256);

    // The readable report.
    if (const JsonValue* text = report->find("text_report"); text != nullptr && text->type == JsonValue::Type::Object) {
        const std::string textPath = textReportName(options.output);
        if (!check.file("readable report", textPath, text->string("sha256")))
            return check.cannot("the readable report " + textPath + " is missing");
    }

    // The source recordings, when they are at hand.
    const JsonValue* sources = report->find("sources");
    if (sources != nullptr) {
        for (std::size_t i = 0; i < sources->items.size(); ++i) {
            const JsonValue& source = sources->items[i];
            const SourcePlace place = placeOf(source.string("path"), i, options.sources);
            const JsonValue* size = source.find("size");
            if (!fs::exists(place.path)) {
                // A recording named by the user has to exist. One known just from the report may
                // have been moved or deleted, so its absence is noted and leaves the result alone:
                // the export can match although no recording was checked.
                if (place.given) return check.cannot("the recording " + place.path + " is missing");
                check.note("recording " + place.path + " is not at hand; not checked (give it with --sources)");
                continue;
            }
            if (!check.file("recording " + place.path, place.path, source.string("sha256"),
                            size != nullptr ? size->text : ""))
                return check.cannot("the recording " + place.path + " cannot be read");
        }
    }
    return check.result();
}

}  // namespace halvera::exporter
