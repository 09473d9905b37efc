// The test programs' headers: the product's, then GoogleTest and GoogleMock.
#pragma once

#include "product.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
