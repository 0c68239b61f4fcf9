// ContainerMessages lives in tools/common, beside the other helpers the
// tools share; this name stays for the exporter, which includes it here.
#pragma once

#include "tools/common/container_messages.h"
