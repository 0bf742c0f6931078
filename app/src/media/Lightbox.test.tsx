import { fireEvent, render } from '@testing-library/react';
import { expect, test, vi } from 'vitest';
import { describeElement } from '../test/dom';
import { Lightbox } from './Lightbox';

function open(locale?: 'es' | 'en') {
  const onClose = vi.fn();
  const view = render(<Lightbox src="zelvanto://localhost/x/a.jpg" locale={locale} onClose={onClose} />);
  const layer = view.container.querySelector('.lightbox') as HTMLElement;
  return { ...view, layer, onClose };
}

test('the photo and the close button, labelled in the language, Spanish by default', () => {
  const { layer, rerender, onClose } = open();
  expect(describeElement(layer.querySelector('img'))).toEqual({ tag: 'img', src: 'zelvanto://localhost/x/a.jpg', alt: '' });
  const close = layer.querySelector('button.lightbox-close')!;
  expect(close.textContent).toBe('✕');
  expect(close.getAttribute('aria-label')).toBe('Cerrar');
  rerender(<Lightbox src="zelvanto://localhost/x/a.jpg" locale="en" onClose={onClose} />);
  expect(close.getAttribute('aria-label')).toBe('Close');
});

test.each([
  { why: 'the backdrop closes it', target: (layer: HTMLElement) => layer, closes: 1 },
  { why: 'the close button closes it once', target: (layer: HTMLElement) => layer.querySelector('button')!, closes: 1 },
  { why: 'the photo keeps it open', target: (layer: HTMLElement) => layer.querySelector('img')!, closes: 0 },
])('$why', ({ target, closes }) => {
  const { layer, onClose } = open();
  fireEvent.click(target(layer));
  expect(onClose).toHaveBeenCalledTimes(closes);
});

test('Escape anywhere closes it, through a window listener that exists only while it is shown', () => {
  const added = vi.spyOn(window, 'addEventListener');
  const removed = vi.spyOn(window, 'removeEventListener');
  const { onClose, unmount } = open();
  const keyListeners = added.mock.calls.filter(([type]) => type === 'keydown');
  expect(keyListeners).toHaveLength(1);

  fireEvent.keyDown(document.body, { key: 'Enter' });
  expect(onClose).not.toHaveBeenCalled();
  fireEvent.keyDown(document.body, { key: 'Escape' });
  expect(onClose).toHaveBeenCalledTimes(1);

  unmount();
  expect(removed).toHaveBeenCalledWith('keydown', keyListeners[0]![1]);
  fireEvent.keyDown(window, { key: 'Escape' });
  expect(onClose).toHaveBeenCalledTimes(1);
});
