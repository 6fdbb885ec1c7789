// Start-up of a .COM program built by g++ -m16: DOS loads it at 100h with
// CS = DS = ES = SS and SP at the top of the segment, and clears nothing.
// Zeroes .bss, makes the stack pointer's high half zero (the compiler's
// code addresses the stack through ESP), then calls DosStart, which never
// returns. Also here: the memory routines the compiler may call, and the
// entry stubs of the interrupt handlers, which only set a flag byte.
// Calls only DosStart.
        .code16gcc
        .section .startup, "ax"
        .globl  _start
_start:
        cld
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movzwl  %sp, %esp
        calll   DosStart
        // DosStart ends the program itself; should it ever come back,
        // end with 255 rather than run into whatever follows.
        movw    $0x4CFF, %ax
        int     $0x21

// Ctrl-Break (int 1Bh) and Ctrl-C (int 23h): note the request and go on.
// A .COM has CS = DS, so the flag is reached through CS, whatever DS holds
// at the moment of the interrupt. For int 23h, the IRET makes DOS carry on
// with the call it was in.
        .text
        .globl  DosBreakHandler
DosBreakHandler:
        movb    $1, %cs:DosBreakFlag
        iretw

// A critical error (int 24h) fails the call instead of offering Abort, so
// DOS never ends the program past its own way out (which gives the
// Ctrl-Break vector back) and the failure reaches the error report.
        .globl  DosCriticalErrorHandler
DosCriticalErrorHandler:
        movb    $3, %al
        iretw

// void* memmove(void* to, const void* from, size_t count), memcpy and the
// rest: 32-bit cdecl arguments as g++ -m16 passes them. memcpy is memmove,
// which copies downward when the target lies above an overlapping source.
        .globl  memcpy
        .globl  memmove
memcpy:
memmove:
        pushl   %esi
        pushl   %edi
        movl    12(%esp), %edi
        movl    16(%esp), %esi
        movl    20(%esp), %ecx
        movl    %edi, %eax
        cmpl    %esi, %edi
        jbe     1f
        leal    -1(%esi,%ecx), %esi
        leal    -1(%edi,%ecx), %edi
        std
1:      rep movsb
        cld
        popl    %edi
        popl    %esi
        retl

        .globl  memset
memset:
        pushl   %edi
        movl    8(%esp), %edi
        movl    12(%esp), %eax
        movl    16(%esp), %ecx
        rep stosb
        movl    8(%esp), %eax
        popl    %edi
        retl

        .globl  memcmp
memcmp:
        pushl   %esi
        pushl   %edi
        movl    12(%esp), %esi
        movl    16(%esp), %edi
        movl    20(%esp), %ecx
        xorl    %eax, %eax
        jcxz    1f
        repe cmpsb
        je      1f
        movzbl  -1(%esi), %eax
        movzbl  -1(%edi), %edx
        subl    %edx, %eax
1:      popl    %edi
        popl    %esi
        retl

        .data
        .globl  DosBreakFlag
DosBreakFlag:
        .byte   0
