# Detached CMS signatures for our executables. The helper admits a caller only
# when the caller's executable verifies against `<exe>.sig` and was signed with
# the same certificate chain as the helper itself.
#
#   kestrova_signing_identity(<name>)      a CA + code-signing leaf, generated once
#                                          in <build>/signing/<name>/
#   kestrova_sign_executable(<target> [IDENTITY <name>] [DESTINATION <dir>] [NO_INSTALL])
#                                          writes <exe>.sig after every link and
#                                          installs it beside the executable
#                                          (DESTINATION, default bin)
include_guard(GLOBAL)

find_program(KESTROVA_OPENSSL openssl REQUIRED)
# Functions read the folder through CMAKE_BINARY_DIR: variables set here would
# not reach folders that include this file after the first one did.

function(kestrova_signing_identity name)
  if(TARGET kestrova_signing_identity_${name})
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/signing/${name})
  add_custom_command(
    OUTPUT ${dir}/signer.pem ${dir}/signer.key ${dir}/ca.pem ${dir}/ca.key
    COMMAND ${CMAKE_COMMAND} -DOPENSSL=${KESTROVA_OPENSSL} -DOUT_DIR=${dir} -DNAME=${name}
            -P ${CMAKE_SOURCE_DIR}/cmake/GenerateSigningIdentity.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/GenerateSigningIdentity.cmake
    COMMENT "Generating the ${name} signing certificate"
    VERBATIM)
  add_custom_target(kestrova_signing_identity_${name} DEPENDS ${dir}/signer.pem)
endfunction()

# The build's own identity: the main application and the helper share it.
kestrova_signing_identity(development)

function(kestrova_sign_executable target)
  cmake_parse_arguments(S "NO_INSTALL" "IDENTITY;DESTINATION" "" ${ARGN})
  if(NOT S_IDENTITY)
    set(S_IDENTITY development)
  endif()
  if(NOT S_DESTINATION)
    set(S_DESTINATION bin)
  endif()
  kestrova_signing_identity(${S_IDENTITY})
  set(dir ${CMAKE_BINARY_DIR}/signing/${S_IDENTITY})
  add_dependencies(${target} kestrova_signing_identity_${S_IDENTITY})
  # Installing must not rewrite the binary (an RPATH edit would break the signature).
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH TRUE)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${KESTROVA_OPENSSL} cms -sign -binary -md sha256 -nosmimecap
            -in $<TARGET_FILE:${target}> -signer ${dir}/signer.pem -inkey ${dir}/signer.key
            -certfile ${dir}/ca.pem -outform DER -out $<TARGET_FILE:${target}>.sig
    COMMENT "Signing ${target}"
    VERBATIM)
  if(NOT S_NO_INSTALL)
    install(FILES $<TARGET_FILE:${target}>.sig DESTINATION ${S_DESTINATION})
  endif()
endfunction()
