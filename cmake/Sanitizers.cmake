# HALVERA_SANITIZE=address,undefined or thread instruments every target.
if(HALVERA_SANITIZE)
  set(_flags -fsanitize=${HALVERA_SANITIZE} -fno-omit-frame-pointer -g)
  if(HALVERA_SANITIZE MATCHES "undefined")
    list(APPEND _flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_flags})
  add_link_options(${_flags})
endif()
