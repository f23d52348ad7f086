// Compiled against the text room alone: including a higher room must fail, since a target sees only
// the rooms it links.
#include "platform/text/Texto.h"
#include ROOM_HEADER
