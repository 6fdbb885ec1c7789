/* A DOS .COM program: one 64 KB segment, loaded at offset 100h after the
   PSP. The file holds code, constant data and data; .bss follows them in
   memory (the start-up zeroes it) and the stack grows down from the top of
   the segment. Nothing may need a constructor at run time. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.startup))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "a global needs a constructor at run time")
/* Room for the stack below the top of the segment. */
ASSERT(__bss_end <= 0xF000, "program and data leave no room for the stack")
