# Makes a signing identity: a CA certificate and a code-signing leaf issued by
# it, with their keys, in OUT_DIR. Run as `cmake -DOPENSSL=... -DOUT_DIR=...
# -DNAME=... -P GenerateSigningIdentity.cmake`.
if(NOT OPENSSL OR NOT OUT_DIR OR NOT NAME)
  message(FATAL_ERROR "OPENSSL, OUT_DIR and NAME are required")
endif()
file(MAKE_DIRECTORY ${OUT_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "signing identity: ${ARGN} failed: ${err}")
  endif()
endfunction()

file(WRITE ${OUT_DIR}/ca.ext
  "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
  "subjectKeyIdentifier=hash\n")
file(WRITE ${OUT_DIR}/leaf.ext
  "basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
  "extendedKeyUsage=codeSigning\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n")

run(${OPENSSL} ecparam -name prime256v1 -genkey -noout -out ${OUT_DIR}/ca.key)
run(${OPENSSL} req -new -x509 -key ${OUT_DIR}/ca.key -out ${OUT_DIR}/ca.pem -days 3650
    -subj "/O=Kestrova/OU=${NAME}/CN=Kestrova ${NAME} signing CA"
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign")
run(${OPENSSL} ecparam -name prime256v1 -genkey -noout -out ${OUT_DIR}/signer.key)
run(${OPENSSL} req -new -key ${OUT_DIR}/signer.key -out ${OUT_DIR}/signer.csr
    -subj "/O=Kestrova/OU=${NAME}/CN=Kestrova ${NAME} code signing")
run(${OPENSSL} x509 -req -in ${OUT_DIR}/signer.csr -CA ${OUT_DIR}/ca.pem -CAkey ${OUT_DIR}/ca.key
    -CAcreateserial -out ${OUT_DIR}/signer.pem -days 3650 -sha256 -extfile ${OUT_DIR}/leaf.ext)
file(REMOVE ${OUT_DIR}/signer.csr ${OUT_DIR}/ca.srl ${OUT_DIR}/ca.ext ${OUT_DIR}/leaf.ext)
