// The boss health bar lives with the boss core.
#pragma once
#include "enemies/boss.h"
