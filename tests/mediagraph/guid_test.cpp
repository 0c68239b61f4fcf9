/*
 * Checks the text form of GUIDs and the mapping from wave format tags to audio subtypes. A table
 * pairs identifiers with their expected text and one loop compares each through toString; a second
 * test compares built subtypes both as values and as text.
 */
#include <gtest/gtest.h>

#include "platform/mediagraph/guids.h"

namespace halvera::mediagraph {
namespace {

struct KnownGuid {
    const GUID* guid;
    const char* text;
};

const KnownGuid knownGuids[] = {
    {&IID_IUnknown, "{00000000-0000-0000-C000-000000000046}"},
    {&IID_IBaseFilter, "{56A86895-0AD4-11CE-B03A-0020AF0BA770}"},
    {&IID_IMediaControl, "{56A868B1-0AD4-11CE-B03A-0020AF0BA770}"},
    {&IID_IKsPropertySet, "{31EFAC30-515C-11D0-A9AA-00AA0061BE93}"},
    {&CLSID_FilterGraph, "{E436EBB3-524F-11CE-9F53-0020AF0BA770}"},
    {&MEDIATYPE_Audio, "{73647561-0000-0010-8000-00AA00389B71}"},
    {&MEDIASUBTYPE_PCM, "{00000001-0000-0010-8000-00AA00389B71}"},
    {&FORMAT_WaveFormatEx, "{05589F81-C356-11CE-BF01-00AA0055595A}"},
    {&AMPROPSETID_Pin, "{9B00F101-1567-11D1-B3F1-00AA003761C5}"},
    {&PIN_CATEGORY_CAPTURE, "{FB6C4281-0353-11D1-905F-0000C0CC16BA}"},
};

TEST(Guid, KnownIdentifiersHaveTheirWindowsText) {
    for (const KnownGuid& known : knownGuids) EXPECT_EQ(toString(*known.guid), known.text);
}

TEST(Guid, WaveFormatTagMapsIntoTheBaseSubtype) {
    EXPECT_EQ(subtypeFromWaveFormatTag(1), MEDIASUBTYPE_PCM);
    // The tag fills the first field: 0x11 gives 00000011, while the remaining fields stay those of
    // MEDIASUBTYPE_PCM.
    EXPECT_EQ(toString(subtypeFromWaveFormatTag(0x11)), "{00000011-0000-0010-8000-00AA00389B71}");
    EXPECT_NE(subtypeFromWaveFormatTag(2), MEDIASUBTYPE_PCM);
}

}  // namespace
}  // namespace halvera::mediagraph
