// The engine's hooks, which the store implements; declared by the engine.
#pragma once

#include "engine/hooks.h"
