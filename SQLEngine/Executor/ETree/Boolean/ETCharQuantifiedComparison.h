#pragma once

#include "SQLEngine/Executor/ETree/Boolean/ETQuantifiedComparison.h"
