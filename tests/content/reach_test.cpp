#include "content_fixture.h"
