// Prompt menu (MENU_PROMPT / MENU_CHOOSE).  Stub: the input layer fills it.
#pragma once
namespace wi {
struct MenuState {};
}
