#pragma once

namespace ui {
class Window;
}

// The desktop window's own menu (right click) with key shortcuts: which network the phone is on (Wi-Fi
// Ctrl+1, mobile data Ctrl+2, none Ctrl+3, the real one Ctrl+0). A change is posted as the platform's
// reachability change, so the client reacts as it would on a phone.
void installWindowMenu(ui::Window* window);
