#pragma once

struct Port {};
