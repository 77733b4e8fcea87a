# libgcrypt (with libgpg-error) as the imported target Gcrypt::Gcrypt: the
# hashes, and the ciphers and curve of the secure calls. The Windows program
# links both statically, like zlib, so it stays one file.
if(WIN32)
  find_library(GCRYPT_LIBRARY NAMES libgcrypt.a gcrypt REQUIRED)
  find_library(GPG_ERROR_LIBRARY NAMES libgpg-error.a gpg-error REQUIRED)
else()
  find_library(GCRYPT_LIBRARY NAMES gcrypt REQUIRED)
  find_library(GPG_ERROR_LIBRARY NAMES gpg-error REQUIRED)
endif()
find_path(GCRYPT_INCLUDE_DIR gcrypt.h REQUIRED)
add_library(Gcrypt::Gcrypt INTERFACE IMPORTED)
set_target_properties(Gcrypt::Gcrypt PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${GCRYPT_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${GCRYPT_LIBRARY};${GPG_ERROR_LIBRARY}")
if(WIN32)
  set_property(TARGET Gcrypt::Gcrypt APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32)
endif()
