// List chooser (PICK_LIST).  Stub: the input layer fills it.
#pragma once
namespace wi {
struct ListState {};
}
