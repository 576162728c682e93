# Writes the effect header, one line feed, an effect or transition program, one line feed
# and the footer into OUTPUT, which is what each effect and transition pipeline is
# compiled from.
file(READ ${HEADER} header_text)
file(READ ${PROGRAM} program_text)
file(READ ${FOOTER} footer_text)
file(WRITE ${OUTPUT}.tmp "${header_text}\n${program_text}\n${footer_text}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
