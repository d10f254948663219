// The DirectX host as the dispatcher calls it (no filters are found yet).
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"

