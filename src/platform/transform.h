#pragma once
#include "platform/scene.h"
