/*
 * Decides by version number alone: 2.54 and 3.0 pass, 2.53 does not.
 */
#include "engine_paint.h"

bool EngineRedrawsWholeView(unsigned major, unsigned minor)
{
    return major > 2 || (major == 2 && minor >= 54);
}
