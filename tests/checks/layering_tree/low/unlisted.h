#pragma once

struct Unlisted {};
