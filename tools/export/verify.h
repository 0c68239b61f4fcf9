// halvera-export --verify: checks an export against its evidence report.
// The output's SHA-256 and size, the MD5 of every picture (decoded again,
// compared line by line with OUTPUT.framemd5), the evidence files' own
// SHA-256s as the report gives them, and the source recordings when they
// are at hand. The report itself can be checked only against the SHA-256
// printed when it was made, written down elsewhere: its own SHA-256 is
// printed so that it can be compared.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace halvera::exporter {

inline constexpr int kVerifyMatches = 0;
inline constexpr int kVerifyDiffers = 1;
inline constexpr int kVerifyCannotCheck = 3;

struct VerifyOptions {
    std::string output;
    // Where the source recordings are now, when they moved; matched to the
    // report's by file name, else in the report's order.
    std::vector<std::string> sources;
};

// Prints what was checked to `out`, the first difference named; reasons
// that stop the check go to `messages`. Returns 0, 1 or 3.
int verifyExport(const VerifyOptions& options, std::ostream& out, std::ostream& messages);

}  // namespace halvera::exporter
