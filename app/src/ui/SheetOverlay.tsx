import { useRef, type MouseEvent, type ReactNode } from 'react';

export interface SheetOverlayProps {
  /** Classes of the sheet; `sheet` is always among them. */
  extraClass?: string;
  onClose: () => void;
  children: ReactNode;
}

/**
 * A dimmed overlay over the whole window holding a bottom sheet. Only a click whose press and release
 * were both on the overlay itself closes it: a drag between the overlay and the sheet, either way,
 * also ends in a click on the overlay (the common parent of the two), and must not throw away what
 * was typed.
 */
export function SheetOverlay({ extraClass, onClose, children }: SheetOverlayProps) {
  const outside = useRef({ press: true, release: true });
  const onMouseDown = (event: MouseEvent) => {
    outside.current = { press: event.target === event.currentTarget, release: true };
  };
  const onMouseUp = (event: MouseEvent) => {
    outside.current.release = event.target === event.currentTarget;
  };
  const onClick = (event: MouseEvent) => {
    const { press, release } = outside.current;
    outside.current = { press: true, release: true };
    if (event.target === event.currentTarget && press && release) onClose();
  };
  return (
    <div className="sheet-overlay" onMouseDown={onMouseDown} onMouseUp={onMouseUp} onClick={onClick}>
      <div className={extraClass ? `sheet ${extraClass}` : 'sheet'} onClick={(event) => event.stopPropagation()}>
        {children}
      </div>
    </div>
  );
}
