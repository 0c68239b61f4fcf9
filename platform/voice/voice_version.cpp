// VOICE_GetVersion: the kit's version text.
#include "platform/voice/voice_codec.h"

extern "C" const char* VOICE_GetVersion(void) { return "VOICE_VERSION=VOICELIB_V1.0.0.0"; }
