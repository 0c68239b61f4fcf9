# Warnings for the project's own targets; system headers stay quiet.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(HALVERA_WERROR)
  add_compile_options(-Werror)
endif()
