#pragma once

// Makes the current Dear ImGui style the program's look (the dark preset and
// the program's own colours and shapes) at the given scales: the screen's
// content scale and the user's zoom, which multiply every size and the text.
// Between frames only.
void applyTheme(float contentScale = 1.0f, float zoom = 1.0f);
