// Built by the layer test: a source of the media layer may include its own headers and base's.
#include "base/Text.h"
#include "media/TitleFormat.h"

int MediaUsesBase() {
    return 0;
}
