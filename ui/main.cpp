#include "player_app.h"

int main(int argc, char** argv) { return halvera::ui::PlayerApp().run(argc, argv); }
