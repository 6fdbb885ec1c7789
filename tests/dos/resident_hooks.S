// The resident hooks of the DOS tests' SCRDUMP.COM, kept in memory by
// "SCRDUMP /B" and "SCRDUMP /W" after it ends. Each reaches its data
// through CS, whatever DS holds at the interrupt. Calls nothing of the
// program; each goes on to the handler it replaced.
        .code16gcc
        .text

// The timer hook (int 1Ch): counts the ticks down and at zero raises int
// 1Bh as the keyboard's Ctrl-Break does.
        .globl  BreakTimerHook
BreakTimerHook:
        decw    %cs:BreakCountdown
        jnz     1f
        int     $0x1B
1:      ljmpw   *%cs:OldTimerHook

// The system BIOS hook (int 15h): the wait (AH=86h) fails with the carry
// set and AH=86h, as a BIOS without it, or with a wait under way, answers;
// every other call goes on.
        .globl  FailingWaitHook
FailingWaitHook:
        cmpb    $0x86, %ah
        jne     1f
        pushw   %bp
        movw    %sp, %bp
        orw     $1, 6(%bp)      // the carry, in the flags that IRET restores
        popw    %bp
        iretw
1:      ljmpw   *%cs:OldSystemHook

        .data
        .globl  BreakCountdown, OldTimerHook, OldSystemHook
BreakCountdown: .word 0
OldTimerHook:   .word 0, 0
OldSystemHook:  .word 0, 0
